include n31.e
