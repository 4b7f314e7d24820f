global integer i
i = 7
