global atom v
v = 1
