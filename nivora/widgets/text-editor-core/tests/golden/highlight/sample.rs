//! Crate docs.
use std::collections::HashMap;

/// A point.
#[derive(Debug, Clone)]
pub struct Point<'a> { x: f64, name: &'a str }

impl<'a> Point<'a> {
    pub fn norm(&self) -> f64 { (self.x * 2.0).sqrt() }
}

fn /* c */ main() {
    let mut map: HashMap<u8, String> = HashMap::new();
    let s = "two
lines\n";
    println!("{} {}", s, r#"raw"#);
    match map.get(&1) { Some(v) => v.len(), None => 0 };
}
