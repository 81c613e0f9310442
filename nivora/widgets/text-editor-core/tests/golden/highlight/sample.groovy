@Grab('x')
def list = [1, 2].collect { it * 2 } // double
trait Named { String name }
