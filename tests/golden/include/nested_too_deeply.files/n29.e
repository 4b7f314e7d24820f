include n30.e
