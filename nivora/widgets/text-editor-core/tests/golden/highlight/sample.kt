data class Point(val x: Int, val y: Int)
suspend fun load(): Unit = when (it) { else -> println("x") }
lateinit var cache: Map<String, Any>
