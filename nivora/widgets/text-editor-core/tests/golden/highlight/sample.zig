const std = @import("std");
pub fn main() !void { comptime var x: u8 = 0; errdefer unreachable; }
// end
