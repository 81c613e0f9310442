local function add(a, b) -- sum
  return a + b
end
--[[ block
comment ]] print(nil, self)
