#!first line of an included file
puts(1, "quoted\n")
