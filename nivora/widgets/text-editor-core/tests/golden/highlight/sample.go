package main

import "fmt"

func main() {
	ch := make(chan int, 1_000)
	defer close(ch) // done
	fmt.Println(`raw`, 'r', 3.5e-2, nil)
}
