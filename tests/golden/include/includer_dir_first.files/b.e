puts(1, "top b\n")
