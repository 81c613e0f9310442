cmake_minimum_required(VERSION 3.25)
project(demo)
add_library(core STATIC a.c) # library
target_link_libraries(core PUBLIC m ON)
