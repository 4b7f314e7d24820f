include n2.e
