global atom v
v = 2
