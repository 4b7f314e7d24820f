include n29.e
