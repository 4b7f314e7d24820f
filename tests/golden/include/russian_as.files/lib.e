global integer x
x = 3
