include n26.e
