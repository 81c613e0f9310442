#= block
comment =# function f(x::Int)
    s = """multi"""; return nothing
end # done
