resource "aws_instance" "web" {
  count = 2 # two
  tags = { Name = true } // note
}
