puts(1, "a\n")
