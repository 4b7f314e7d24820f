puts(1, "sub b\n")
