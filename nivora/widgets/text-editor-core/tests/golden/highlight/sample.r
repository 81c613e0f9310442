library(ggplot2)
x <- c(1, 2, NA) # values
f <- function(df.name) { is.na(TRUE) }
