defmodule Greeter do
  @moduledoc """
  Docs
  """
  def hello?(name), do: IO.puts("hi #{name}") # x
end
