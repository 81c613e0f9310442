-module(m).
start() -> receive ok -> error; _ -> undefined end. % comment
