use strict;
my $name = "x"; # note
sub greet { my @list = qw(a b); return scalar @list eq 2; }
