include n4.e
