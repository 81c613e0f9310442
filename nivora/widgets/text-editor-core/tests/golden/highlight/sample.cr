class Greeter
  def hello?(name : String) : Nil
    puts "hi #{name}" if name.is_a?(String) # check
  end
end
