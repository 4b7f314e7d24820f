include n6.e
