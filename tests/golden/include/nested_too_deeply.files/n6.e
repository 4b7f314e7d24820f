include n7.e
