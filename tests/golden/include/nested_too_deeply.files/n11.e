include n12.e
