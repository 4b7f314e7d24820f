include n22.e
