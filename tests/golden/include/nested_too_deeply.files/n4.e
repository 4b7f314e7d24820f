include n5.e
