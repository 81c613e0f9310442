proc add(a, b: int): int = a + b
#[ block ]# var s = """x
y"""
discard add(1, 2) # call
