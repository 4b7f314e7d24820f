global constant c = 41
