puts(1, "да\n")
