puts(1, "b\n")
