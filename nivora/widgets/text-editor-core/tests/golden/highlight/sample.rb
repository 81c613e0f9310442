require_relative "lib"
class Greeter < Struct
  def hello?(name) = @count += 1 unless defined?(x) # note
end
