{ pkgs ? import <nixpkgs> {} }: # args
pkgs.stdenv.mkDerivation { name = "x"; src = ./.; /* note */ buildInputs = [ ]; }
