@main struct App {
  guard let value = Optional<Int>(3) else { return }
  typealias Pair = (Int, String) /* note */
}
