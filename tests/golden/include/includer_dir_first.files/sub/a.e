include b.e
