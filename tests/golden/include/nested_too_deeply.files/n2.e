include n3.e
