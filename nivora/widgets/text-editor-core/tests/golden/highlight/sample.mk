CC := gcc # compiler
SRCS = $(wildcard *.c)
all: $(SRCS)
	@$(CC) -o $@ $^
