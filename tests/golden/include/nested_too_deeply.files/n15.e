include n16.e
