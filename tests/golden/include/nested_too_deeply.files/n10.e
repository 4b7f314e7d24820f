include n11.e
