let rec fact n = (* note *) if n = 0 then 1 else n * fact (n - 1)
type t = { x' : int option }
