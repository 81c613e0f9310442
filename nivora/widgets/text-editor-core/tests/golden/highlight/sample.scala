@main def run(): Unit =
  val s = """multi
line""" + "x"
  given Ordering[Int] = summon
