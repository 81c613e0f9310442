[Serializable]
public record Point(int X, int Y) { public nint Size => stackalloc int[4].Length; }
var s = $"x {y}"; // interp
