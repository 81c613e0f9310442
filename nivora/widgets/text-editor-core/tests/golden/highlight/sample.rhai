fn add(a, b) { a + b }
let x = 1..2; // range
switch x { 1 => print("one"), _ => () }
