00 00 00 0 # comment
