include n10.e
