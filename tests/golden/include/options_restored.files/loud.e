integer l1
