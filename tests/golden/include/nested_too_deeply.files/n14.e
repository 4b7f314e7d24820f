include n15.e
